/*
 * Maps a cursor number to a Qt cursor. Numbers 1 to 6 pick an image from one table shared by both
 * public functions and filled on first use; the others go straight to a built-in Qt shape. The
 * table holds QImage, and the pixmap is made per call, so screenCursor needs a running GUI
 * application.
 */
#include "controls/rowgridcursors.h"

#include <QImage>
#include <QPixmap>

#include <array>

// Resource initialisation has to happen outside any namespace.
static void initCursorResources() {
    Q_INIT_RESOURCE(cursors);
}

namespace {

// Slot 0 stays a null image, so a cursor number indexes the table without an offset.
std::array<QImage, 7>& registeredImages() {
    static std::array<QImage, 7> images;
    return images;
}

} // namespace

void registerGridCursors() {
    // A local static's initialiser runs once, even under concurrent calls. The resources are
    // registered before the loop because the image paths resolve only afterwards.
    static const bool registered = [] {
        initCursorResources();
        static const char* const names[] = {"arrowleft",   "arrowright", "arrowtop",
                                            "arrowbottom", "arrowhoriz", "arrowvert"};
        for (int i = 0; i < 6; ++i)
            registeredImages()[static_cast<std::size_t>(i + 1)] =
                QImage(QStringLiteral(":/cursors/%1.png").arg(QLatin1String(names[i])));
        return true;
    }();
    (void)registered;
}

QCursor screenCursor(TCursor cursor) {
    if (cursor >= crArrowLeft && cursor <= crArrowVert) {
        registerGridCursors();
        const QImage& image = registeredImages()[static_cast<std::size_t>(cursor)];
        // An image that failed to load is null and falls back to the arrow.
        if (!image.isNull())
            return QCursor(QPixmap::fromImage(image)); // hot spot in the middle
        return QCursor(Qt::ArrowCursor);
    }
    switch (cursor) {
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crSizeNS:
        return QCursor(Qt::SizeVerCursor);
    case crSizeWE:
        return QCursor(Qt::SizeHorCursor);
    case crHourGlass:
        return QCursor(Qt::WaitCursor);
    case crNo:
        return QCursor(Qt::ForbiddenCursor);
    case crHelp:
        return QCursor(Qt::WhatsThisCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    case crSizeAll:
        return QCursor(Qt::SizeAllCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}
