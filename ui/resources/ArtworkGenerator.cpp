// Paints the program's pictures into a folder, named by their resource numbers, and the desktop's
// program icons as icon-<size>.png; the build runs it, compiles the numbered pictures into the
// program's resources and installs the icons.
#include "Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <functional>

namespace {

// The sizes of the freedesktop icon theme's application folders; the build lists the same.
constexpr int kDesktopIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool Save(const QImage& picture, const QString& path)
{
    if (picture.save(path, "PNG")) {
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    using namespace sonavel::art;
    const std::pair<int, std::function<QImage()>> pictures[] = {
        {300, PaintPanel},
        {340, [] { return PaintFormatStrip(false); }},
        {341, [] { return PaintFormatStrip(true); }},
        {342, PaintRateLabels},
        {343, PaintBitDepthLabels},
        {344, PaintClockGlyphs},
        {345, [] { return PaintButton(false); }},
        {346, [] { return PaintButton(true); }},
        {358, [] { return PaintLed(false); }},
        {359, [] { return PaintLed(true); }},
        {303, [] { return PaintSeekThumb(false); }},
        {302, [] { return PaintSeekThumb(true); }},
        {354, PaintNote},
        {355, PaintEmptyRowPicture},
        {110, [] { return PaintProgramIcon(); }},
    };
    for (const auto& [id, paint] : pictures) {
        if (!Save(paint(), folder.filePath(QString::number(id) + QStringLiteral(".png")))) {
            return 1;
        }
    }
    for (const int size : kDesktopIconSizes) {
        if (!Save(PaintProgramIcon(size), folder.filePath(QStringLiteral("icon-%1.png").arg(size)))) {
            return 1;
        }
    }
    return 0;
}
