#pragma once

// Whether the device can send text messages itself (the tablet's message composer). A desktop
// cannot; tests set the answer.
namespace TextMessaging {
bool canSendText();
void setCanSendTextForTesting(bool canSend);
}
