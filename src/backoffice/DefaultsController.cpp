/*
 * Hands out the single DefaultsController, built on the first call to shared().
 */
#include "backoffice/DefaultsController.h"

DefaultsController& DefaultsController::shared()
{
    static DefaultsController instance;
    return instance;
}
