/*
 * Keeps the process-wide choice of presenter: a pointer that is not owned and, while it is null, a
 * sheet presenter created on first use.
 */
#include "platform/AlertPresenter.h"

#include "platform/AlertSheetPresenter.h"

namespace {
AlertPresenter* currentPresenter = nullptr;
}

AlertPresenter& AlertPresenter::current()
{
    return currentPresenter ? *currentPresenter : standard();
}

void AlertPresenter::setCurrent(AlertPresenter* presenter)
{
    currentPresenter = presenter;
}

AlertPresenter& AlertPresenter::standard()
{
    static AlertSheetPresenter presenter;
    return presenter;
}
