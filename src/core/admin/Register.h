#pragma once
// Registers the lookup-type editors and the alert settings with the form registry (core/Forms.h) by class name; called by
// app::registerForms, and by a test that opens these windows by name.
void registerAdminForms();
