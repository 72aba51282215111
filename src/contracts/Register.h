#pragma once
// Registers the client editor and the contract workspace with the form registry (core/Forms.h) by class name; called by
// app::registerForms, and by a test that opens these windows by name.
void registerContractsForms();
