#pragma once
// Registers the document manager with the form registry (core/Forms.h) by class name; called by
// app::registerForms, and by a test that opens these windows by name.
void registerDocumentsForms();
