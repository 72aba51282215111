#pragma once
// Registers the billing navigator and QB Sync with the form registry (core/Forms.h) by class name; called by
// app::registerForms, and by a test that opens these windows by name.
void registerBillingForms();
