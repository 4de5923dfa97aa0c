#pragma once
#include "sim/FakeHttpServer.h" // the simulator's HTTP peer, shared with the tests
namespace testing_support { using sim::FakeHttpServer; }
