// The .xls reader (FreeXL) on arbitrary bytes, through a file as FreeXL reads them: it either
// reads a workbook or refuses the file with its reason.

#include "SheetFiles.h"
#include "Workbook.h"

#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryFile file;
    if (!file.open())
        std::abort();
    if (size > 0)
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    mv::sheet::Workbook book;
    try {
        mv::sheet::readXls(file.fileName(), book);
    } catch (const mv::sheet::ESheetFileError&) {
        return 0;
    }
    for (int s = 0; s < book.sheetCount(); ++s)
        if (book.sheet(s).lastRow() >= mv::sheet::maxRows || book.sheet(s).lastCol() >= mv::sheet::maxColumns)
            std::abort();
    return 0;
}
