#pragma once
#include "support/db/TestDb.h"
