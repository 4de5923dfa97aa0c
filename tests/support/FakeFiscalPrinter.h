#pragma once
#include "sim/FakeFiscalPrinter.h" // the simulator's device, shared with the tests
namespace testing_support { using sim::FakeFiscalPrinter; }
