#pragma once
// Registers the editors of a contract's records with the form registry (core/Forms.h) by class name; called by
// app::registerForms, and by a test that opens these windows by name.
void registerRecordsForms();
