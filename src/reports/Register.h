#pragma once
// Registers the Viewer and the onsite report windows with the form registry (core/Forms.h) by class name; called by
// app::registerForms, and by a test that opens these windows by name.
void registerReportsForms();
