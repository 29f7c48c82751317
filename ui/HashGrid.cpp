/*
 * Builds one row of controls per hash type and keeps ticks, digests and list verdicts in those
 * controls, not in a separate model. Selected reads the boxes, FillHashList and Recase read the
 * fields, and ListVerdict reads a field's accessible description. Two masks sit beside them:
 * ShownTypes limits what SetSelected may tick, and Verdicts records which rows ClearVerdicts has
 * to reset. Ticks changed by the user or by SetSelected are reported through SelectionChanged,
 * with Setting holding back the per-box signals while SetSelected works.
 */
#include "ui/HashGrid.h"

#include "ui/Images.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include <algorithm>

namespace {

// See NewPictureButton.
class TRowButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Lets the style draw the button with neither icon nor focus mark, then paints both itself.
    // The picture is limited by the whole button, not by the style's inner margins: a 16-pixel
    // icon in the 16 by 24 select button stays 16 by 16, centred.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.icon = QIcon();
        option.state &= ~QStyle::State_HasFocus;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        const QIcon::Mode mode = !isEnabled()   ? QIcon::Disabled
                                 : underMouse() ? QIcon::Active
                                                : QIcon::Normal;
        QRect picture(QPoint(), iconSize().boundedTo(size()));
        picture.moveCenter(rect().center());
        icon().paint(&painter, picture, Qt::AlignCenter, mode);
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.setBrush(Qt::NoBrush);
            // A 2-pixel pen straddles its line, so the rectangle is drawn 1 pixel inside the edge
            // to keep the frame from being cut off.
            painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

QToolButton* flatButton(QWidget* parent, const QString& name, int image, const char* hint) {
    QToolButton* b = NewPictureButton(parent);
    b->setObjectName(name);
    b->setIcon(Images::Icon(image));
    b->setStatusTip(QString::fromUtf8(hint));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

QToolButton* NewPictureButton(QWidget* parent) {
    auto* b = new TRowButton(parent);
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    return b;
}

THashGrid::THashGrid(QMenu* hashTypesMenu, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HashGrid"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 4, 16, 4);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    QFont digestFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digestFont.setPixelSize(13);
    for (THashType t = htFirst; t <= htLast; ++t) {
        const QString suffix = QLatin1String(HashTypeInfo(t)->ShortName);
        THashTypeRow& row = Rows[std::size_t(t)];
        row.SelectButton =
            flatButton(this, "SB_Select" + suffix, Images::SelectOne, "Keep only this type");
        row.SelectButton->setFixedSize(16, 24);
        row.SelectButton->setFocusPolicy(Qt::TabFocus);
        row.CheckBox = new QCheckBox(suffix, this);
        row.CheckBox->setObjectName("CheckBox" + suffix);
        QFont boxFont = row.CheckBox->font();
        boxFont.setPixelSize(15);
        row.CheckBox->setFont(boxFont);
        row.CheckBox->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row.CheckBox, &QWidget::customContextMenuRequested, this,
                [box = row.CheckBox, hashTypesMenu](const QPoint& p) {
                    if (hashTypesMenu)
                        hashTypesMenu->popup(box->mapToGlobal(p));
                });
        row.Edit = new QLineEdit(this);
        row.Edit->setObjectName("Edit" + suffix);
        row.Edit->setReadOnly(true);
        row.Edit->setFont(digestFont);
        row.Edit->setMinimumWidth(280);
        row.VerdictIcon = row.Edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        row.VerdictIcon->setObjectName("Verdict" + suffix);
        row.VerdictIcon->setVisible(false);
        row.CopyButton =
            flatButton(this, "SB_Copy" + suffix, Images::CopyToClipboard, "Copy to clipboard");
        row.CompareButton =
            flatButton(this, "SB_Compare" + suffix, Images::CompareHash, "Compare hash");
        row.CopyButton->setFixedSize(23, 24);
        row.CompareButton->setFixedSize(23, 24);
        // Reachable with Tab, yet a click leaves the focus where it was.
        row.CopyButton->setFocusPolicy(Qt::TabFocus);
        row.CompareButton->setFocusPolicy(Qt::TabFocus);
        grid->addWidget(row.SelectButton, t, 0);
        grid->addWidget(row.CheckBox, t, 1);
        grid->addWidget(row.Edit, t, 2);
        grid->addWidget(row.CopyButton, t, 3);
        grid->addWidget(row.CompareButton, t, 4);
        // toggled also fires when code calls setChecked, which is why SetSelected raises Setting:
        // without it, changing five boxes would emit five signals, most with a half-finished
        // selection.
        connect(row.CheckBox, &QCheckBox::toggled, this, [this] {
            if (!Setting)
                emit SelectionChanged(Selected());
        });
        connect(row.SelectButton, &QToolButton::clicked, this,
                [this, t] { SetSelected(HashTypeBit(t)); });
        connect(row.CopyButton, &QToolButton::clicked, this, [this, t] { emit CopyRequested(t); });
        connect(row.CompareButton, &QToolButton::clicked, this,
                [this, t] { emit CompareRequested(t); });
    }
    grid->setColumnStretch(2, 1);
    // Must follow the loop, since it works on the finished rows. ShownTypes is still 0 here, so a
    // non-empty set gets past the early return and the rows outside it are hidden.
    SetShown(ClassicHashTypes());
}

THashTypes THashGrid::Selected() const {
    THashTypes types = 0;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (Rows[std::size_t(t)].CheckBox->isChecked())
            types |= HashTypeBit(t);
    return types;
}

void THashGrid::SetSelected(THashTypes types) {
    Setting = true;
    // Masking by ShownTypes also unticks: a type asked for but hidden has its box cleared, not
    // left as it was.
    for (THashType t = htFirst; t <= htLast; ++t)
        Rows[std::size_t(t)].CheckBox->setChecked(HasHashType(types & ShownTypes, t));
    Setting = false;
    emit SelectionChanged(Selected());
}

void THashGrid::SetShown(THashTypes types) {
    types &= AllHashTypes();
    if (types == ShownTypes)
        return;
    // Read before anything changes, as the ticks to carry over. With A and B ticked and only B and
    // C to be shown, A is left in ticked & ~types, so SetSelected runs and keeps B alone; C
    // appears unticked. ShownTypes has to be updated before that call, because SetSelected masks
    // with it.
    const THashTypes ticked = Selected();
    ShownTypes = types;
    for (THashType t = htFirst; t <= htLast; ++t) {
        const THashTypeRow& row = Rows[std::size_t(t)];
        const bool shown = HasHashType(types, t);
        for (QWidget* w : std::initializer_list<QWidget*>{row.SelectButton, row.CheckBox, row.Edit,
                                                          row.CopyButton, row.CompareButton})
            w->setVisible(shown);
    }
    if ((ticked & ~types) != 0)
        SetSelected(ticked);
}

void THashGrid::ShowHashes(const THashList& list, bool upper) {
    // A verdict belongs to the digest it was given for, so it goes before new digests arrive.
    ClearVerdicts();
    for (THashType t = htFirst; t <= htLast; ++t) {
        QLineEdit* e = Rows[std::size_t(t)].Edit;
        e->setText(QString::fromStdString(ApplyHashCase(list.GetHash(t), upper)));
        e->setCursorPosition(0); // long digests show their beginning
    }
}

void THashGrid::Recase(bool upper) {
    for (THashType t = htFirst; t <= htLast; ++t) {
        QLineEdit* e = Rows[std::size_t(t)].Edit;
        // Works from the text on screen, so no hash list is needed, and verdicts stay because the
        // digest itself is the same.
        e->setText(QString::fromStdString(ApplyHashCase(e->text().toStdString(), upper)));
        e->setCursorPosition(0);
    }
}

void THashGrid::Clear() {
    ClearVerdicts();
    for (THashType t = htFirst; t <= htLast; ++t)
        Rows[std::size_t(t)].Edit->clear();
}

void THashGrid::ShowListVerdict(THashType t, bool match, const QString& text) {
    QLineEdit* e = Rows[std::size_t(t)].Edit;
    QPalette p = e->palette();
    p.setColor(QPalette::Text, match ? QColor(0, 128, 0) : QColor(192, 0, 0));
    e->setPalette(p);
    e->setStatusTip(text);
    e->setAccessibleDescription(text);
    QAction* icon = Rows[std::size_t(t)].VerdictIcon;
    icon->setIcon(match ? Images::GoodPicture(16) : Images::BadPicture(16));
    icon->setStatusTip(text);
    icon->setText(text); // its button's name for screen readers
    icon->setVisible(true);
    // Lets ClearVerdicts find this row again; without its bit the mark would stay on screen and
    // ListVerdict would not report it.
    Verdicts |= HashTypeBit(t);
    QAccessibleEvent changed(e, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    // A mismatch is also raised as an alert, a match only as a changed description.
    if (!match) {
        QAccessibleEvent alert(e, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

QString THashGrid::ListVerdict(THashType t) const {
    return HasHashType(Verdicts, t) ? Rows[std::size_t(t)].Edit->accessibleDescription()
                                    : QString();
}

void THashGrid::ClearVerdicts() {
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(Verdicts, t)) {
            QLineEdit* e = Rows[std::size_t(t)].Edit;
            // An empty palette drops the row's own colour, so the field inherits its colours
            // again.
            e->setPalette(QPalette());
            e->setStatusTip(QString());
            e->setAccessibleDescription(QString());
            Rows[std::size_t(t)].VerdictIcon->setVisible(false);
        }
    Verdicts = 0;
}

void THashGrid::FillHashList(THashList& list) const {
    list.Clear();
    for (THashType t = htFirst; t <= htLast; ++t) {
        const THashTypeRow& row = Rows[std::size_t(t)];
        // Both conditions count: a ticked type not hashed yet and a digest left in an unticked row
        // are skipped. Digests go into the list in the letter case on screen.
        if (row.CheckBox->isChecked() && !row.Edit->text().isEmpty())
            list.SetHash(t, row.Edit->text().toStdString());
    }
}

// Measures the first shown row only, which stands for the others because the fields share one grid
// column and one font. With 64 digits 8 pixels wide and 450 pixels inside, the result is 512 + 2 -
// 450 = 64; with 600 inside, the negative difference becomes 0.
int THashGrid::FieldShortfall(int digits) const {
    for (THashType t = htFirst; t <= htLast; ++t) {
        const QLineEdit* e = Rows[std::size_t(t)].Edit;
        if (!HasHashType(ShownTypes, t))
            continue;
        // Less the style's frame, the text margins and the field's own 2 pixels a side.
        const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
        const int inner = e->contentsRect().width() - 2 * frame - e->textMargins().left() -
                          e->textMargins().right() - 4;
        const int needed = e->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0')));
        return std::max(0, needed + 2 - inner);
    }
    // Reached only when no row is shown.
    return 0;
}

QString THashGrid::Text(THashType t) const {
    return Rows[std::size_t(t)].Edit->text();
}
