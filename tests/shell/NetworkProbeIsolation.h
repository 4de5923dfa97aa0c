#pragma once

// The first-configuration screen's network probe sees only a loopback interface and sends
// nothing. In force before the first test of the shell tests runs; call it to put it back.
void isolateNetworkProbe();
