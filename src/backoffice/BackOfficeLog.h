#pragma once
#include <QLoggingCategory>

// Console lines of the back-office client ("brevan.backoffice"). Never a URL with its
// query, a password or a key.
Q_DECLARE_LOGGING_CATEGORY(lcBackOffice)
