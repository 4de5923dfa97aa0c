#pragma once
#include "sim/FakeWebEcr.h" // the simulator's device, shared with the tests
namespace testing_support { using sim::FakeWebEcr; }
