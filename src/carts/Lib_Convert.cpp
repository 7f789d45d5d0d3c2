#include "carts/Lib_Convert.h"

#include <QStandardPaths>

namespace Lib_Convert {

bool ConvertSonDetermineVersion(bool& bCoreConverter, QString& sExecutable)
{
    const QString chemin = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (chemin.isEmpty()) {
        sExecutable = QStringLiteral("ffmpeg");
        return false;
    }
    bCoreConverter = true;
    sExecutable = chemin;
    return true;
}

}  // namespace Lib_Convert
