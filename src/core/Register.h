#pragma once
// Registers the core windows (company settings, about box, login) with the form registry (core/Forms.h) by class name; called by
// app::registerForms, and by a test that opens these windows by name.
void registerCoreForms();
