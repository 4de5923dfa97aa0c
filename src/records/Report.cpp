#include "records/Report.h"

void ReportResult::mapping(JsonMap& map)
{
    map("ResultCode", resultCode);
    map("ErrorMessage", errorMessage);
    map("Document", document);
}
