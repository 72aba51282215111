#pragma once
// Registers the calendar navigator, the event editor and the print dialog with the form registry (core/Forms.h) by class name; called by
// app::registerForms, and by a test that opens these windows by name.
void registerCalendarForms();
