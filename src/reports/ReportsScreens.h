#pragma once

// Registers the reports menu, the sales charts and the commissions ("Main") and the day-close
// list and day-close screen ("Second") with the storyboard.
void registerReportScreens();

// After each login, the Z reports still owed (ZReportPrint) and the register's close sent
// whose outcome is not known, looked up (DayCloseWrites).
void installReportServices();
