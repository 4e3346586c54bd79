#include "vision/cameraboxes.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <type_traits>

#include "core/main.h"

#if __has_include("widgets/warnbox.h")
#include "widgets/warnbox.h"
#define MM_HAVE_WARNBOX 1
#endif

// The kit's yes-or-no box, defined by the kit's header above once the kit has it.
class ChooseBox;

namespace {

template <typename T, typename = void>
struct IsComplete : std::false_type
{
};
template <typename T>
struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type
{
};

// A frameless modal box: the text and one or two buttons.
[[maybe_unused]] int runPlainBox(const QString& text, bool question, int width, int height)
{
    QDialog box(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    box.setModal(true);
    if (width > 0 && height > 0)
        box.resize(width, height);
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(text, &box);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: red; font-family: wqy-microhei; font-size: 40px;"));
    layout->addWidget(label, 1);
    auto* buttons = new QHBoxLayout;
    auto* yes = new QPushButton(question ? gaLanStr[122][gLan] : gaLanStr[121][gLan], &box);
    if (yes->text().isEmpty())
        yes->setText(QStringLiteral("OK"));
    QObject::connect(yes, &QPushButton::clicked, &box, &QDialog::accept);
    buttons->addWidget(yes);
    if (question) {
        auto* no = new QPushButton(gaLanStr[123][gLan], &box);
        if (no->text().isEmpty())
            no->setText(QStringLiteral("No"));
        QObject::connect(no, &QPushButton::clicked, &box, &QDialog::reject);
        buttons->addWidget(no);
    }
    layout->addLayout(buttons);
    return box.exec();
}

// The kit's ChooseBox when the kit headers included above define it, the
// plain box otherwise (the unused branch is never compiled).
template <typename Box>
bool askWith(const QString& text)
{
    if constexpr (IsComplete<Box>::value) {
        Box box(nullptr, gShowW, gShowH);
        box.setText(text);
        return box.exec() == QDialog::Accepted;
    } else {
        return runPlainBox(text, true, gShowW, gShowH) == QDialog::Accepted;
    }
}

} // namespace

namespace CameraBoxes {

void warn(const QString& text)
{
#ifdef MM_HAVE_WARNBOX
    WarnBox box(nullptr);
    box.setText(text);
    box.exec();
#else
    runPlainBox(text, false, 0, 0);
#endif
}

bool ask(const QString& text)
{
    return askWith<ChooseBox>(text);
}

} // namespace CameraBoxes
