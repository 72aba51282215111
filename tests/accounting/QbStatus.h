#pragma once
// Runs an accounting operation that may raise; returns its status number (0 when it completed)
// and, when asked, the description it raised.
#include "accounting/QbXml.h"

#include <functional>

inline int statusOf(const std::function<void()>& operation, QString* description = nullptr)
{
    try {
        operation();
        return 0;
    } catch (const ferrow::qb::QbError& e) {
        if (description)
            *description = e.description();
        return e.number();
    }
}
