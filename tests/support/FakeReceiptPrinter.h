#pragma once
#include "sim/FakeReceiptPrinter.h" // the simulator's device, shared with the tests
namespace testing_support { using sim::FakeReceiptPrinter; }
