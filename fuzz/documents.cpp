// Documents from the back office: the first line is the file name whose extension picks the
// viewer, the rest the document's Base64 text, decoded strictly and shown as the viewer shows
// it (a PDF page by page, anything else as a picture).
#include "FuzzSupport.h"

#include "documents/DocumentDetailViewController.h"
#include "documents/DocumentView.h"
#include "records/Transforms.h"

BREVAN_FUZZ_TARGET
{
    static DocumentView* view = new DocumentView;
    const QString input = fuzzing::text(data, size);
    const qsizetype cut = input.indexOf(QLatin1Char('\n'));
    const QString type = DocumentDetailViewController::mimeTypeOf(cut < 0 ? input : input.left(cut));
    const std::optional<QByteArray> bytes = strictBase64(cut < 0 ? QString() : input.mid(cut + 1));
    if (type.isEmpty() || !bytes || bytes->isEmpty())
        return 0;
    if (type == QLatin1String("application/pdf"))
        (void)view->showPdf(*bytes);
    else if (type.startsWith(QLatin1String("image/")))
        (void)view->showPicture(*bytes);
    view->clear();
    return 0;
}
