/*
 * Answers from a single process-wide flag, false until setCanSendTextForTesting() changes it.
 */
#include "platform/TextMessaging.h"

namespace {
bool& deviceCanSendText()
{
    static bool canSend = false;
    return canSend;
}
}

namespace TextMessaging {
bool canSendText()
{
    return deviceCanSendText();
}

void setCanSendTextForTesting(bool canSend)
{
    deviceCanSendText() = canSend;
}
}
