// Qt headers used almost everywhere; compiled once.
#pragma once
#ifdef __cplusplus
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
#include <QtNetwork/QtNetwork>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#endif
