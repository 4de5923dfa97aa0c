/*
 * Registers the Qt resource collection once, however often the function is called.
 */
#include "platform/Resources.h"

#include <QtCore/QtGlobal>

static void initResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(resources);
}

void initBrevanResources()
{
    static const bool done = (initResourcesOutsideNamespace(), true);
    Q_UNUSED(done);
}
