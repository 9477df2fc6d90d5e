#include "app/settings/privacy_section.h"

#include "app/look/formats.h"
#include "app/look/surfaces.h"
#include "app/look/switch.h"
#include "app/model/app_model.h"
#include "app/settings/exclude_application.h"
#include "app/settings/excluded_app_row.h"

#include <QHash>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {
namespace {

// The option that makes Chromium browsers show their pages on the accessibility bus.
QString chromiumFlag() { return QStringLiteral("--force-renderer-accessibility"); }

// A command-line option is read and typed whole: word joiners keep a line from breaking at
// its hyphens.
QString unbroken(const QString& option) {
    QString kept = option;
    return kept.replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
}

// Shows `text` with Chromium's option drawn whole on one line; what a screen reader reads, and
// copies, is the text as typed, without the joiners.
void showWithOption(Note* note, const QString& text) {
    note->setText(QString(text).replace(chromiumFlag(), unbroken(chromiumFlag())));
    note->textLabel()->setAccessibleName(text);
}

Note* noteWithOption(const QString& text, const QString& symbol, ColorRole tone) {
    auto* note = new Note(QString(), symbol, tone);
    showWithOption(note, text);
    return note;
}

}  // namespace

PrivacySection::PrivacySection(AppModel& model, std::shared_ptr<ExcludedAppLookup> lookup, QWidget* parent)
    : SettingsSection(model, parent), lookup_(std::move(lookup)), exclusions_(new QWidget),
      exclusionRows_(new QVBoxLayout(exclusions_)), choose_(new QPushButton(tr("Choose\u2026"))), addresses_(new Switch),
      refusedDivider_(new RowDivider), refused_(new Note(QString(), QStringLiteral("hand.raised"), Palette::warning)),
      key_(new Note(QString(), QStringLiteral("lock"), Palette::live)) {
    exclusionRows_->setContentsMargins(0, 0, 0, 0);
    exclusionRows_->setSpacing(0);
    choose_->setToolTip(tr("Pick an application Quillory should never capture"));
    excluded_ = new Panel(tr("Excluded applications"),
                          tr("A capture is skipped whenever one of these has a visible window. Quillory cannot tell one "
                             "website or a private window from another, so exclude the whole browser when that matters."),
                          {exclusions_, new Row(tr("Add an application"), std::nullopt, choose_)});
    addPanel(excluded_);

    addPanel(new Panel(tr("Titles and addresses"),
                       tr("The window's title is saved with every screenshot and needs no permission. The address is "
                          "read over the desktop's accessibility bus. Private windows of Firefox and Chromium browsers "
                          "are told apart by their title and skipped. The screenshot itself is saved either way."),
                       {new Row(tr("Save the address of the page in your browser"), std::nullopt, addresses_),
                        refusedDivider_, refused_}));

    addPanel(new Panel(tr("What is protected"), tr("Nothing is uploaded, and there is no account."),
                       {key_, new RowDivider,
                        new Note(tr("Recognized text, window titles and addresses are not encrypted \u2014 search reads "
                                    "them \u2014 so anyone with these files can read the words from your screen."),
                                 QStringLiteral("text.magnifyingglass"), Palette::warning),
                        new RowDivider,
                        new Note(tr("Quillory skips the screen when it finds a password field with the focus: it "
                                    "follows the focus over the desktop's accessibility bus as a screen reader does, "
                                    "into web pages and sandboxed apps, and skips the screen too when it cannot tell "
                                    "(an app that does not answer in time, a password prompt that holds the keyboard, "
                                    "an app that is not on the bus). It keeps the bus's support on while recording, "
                                    "and between sessions while it opens at login, turning it on again if something "
                                    "turns it off."),
                                 QStringLiteral("lock.circle"), Palette::secondary),
                        new RowDivider,
                        noteWithOption(tr("Apps opened before the bus's support was on may not be on the bus yet: Firefox "
                                          "and Chromium started with %1 join once you type in them; Qt apps (Konsole, "
                                          "Dolphin, Kate) and other Chromium browsers once you quit them and start them "
                                          "again. Until then they are skipped, and the status says what to do. While "
                                          "Quillory opens at login, the apps of later sessions start on the bus.")
                                           .arg(chromiumFlag()),
                                       QStringLiteral("hourglass"), Palette::secondary),
                        new RowDivider,
                        noteWithOption(tr("Screenshots are kept while a password field has the focus in Chromium "
                                          "browsers started without %1, in a GTK 4 field that hides its characters "
                                          "while it is still empty, and in apps that can neither join the bus nor hold "
                                          "the keyboard (Tk, GTK 2 without its bridge). Start Chromium with %1, or "
                                          "exclude such apps above.")
                                           .arg(chromiumFlag()),
                                       QStringLiteral("exclamationmark.triangle"), Palette::warning)}));

    connect(choose_, &QPushButton::clicked, this, [this] { ExcludeApplication::pick(this, this->model()); });
    connect(addresses_, &Switch::toggled, this, [this](bool on) { this->model().setSavesAddresses(on); });
    follow();
}

QString PrivacySection::refusedNote(const QStringList& browsers) {
    return tr("%1 declined. Turn on the desktop's accessibility support, or start Chromium browsers with %2, then "
              "reopen Quillory.")
        .arg(Formats::list(browsers), chromiumFlag());
}

void PrivacySection::refresh() {
    AppModel& model = this->model();
    showExclusions(model.excludedBundles());

    showValue(addresses_, model.savesAddresses(), !model.isDemo());
    const QStringList refused = model.refusedBrowsers();
    refusedDivider_->setVisible(!refused.isEmpty());
    refused_->setVisible(!refused.isEmpty());
    showWithOption(refused_, refusedNote(refused));

    if (model.vault()) {
        key_->setText(tr("Screenshots are encrypted with a key in this computer's keyring. A copy or a backup gives up "
                         "no pictures."));
        key_->setSymbol(QStringLiteral("lock"));
        key_->setTone(Palette::live);
    } else if (model.isDemo()) {
        key_->setText(tr("This sample library is not encrypted. Quillory encrypts the screenshots it records."));
        key_->setSymbol(QStringLiteral("lock.open"));
        key_->setTone(Palette::secondary);
    } else {
        key_->setText(tr("Screenshots are being saved unencrypted: this computer's keyring would not hold a key."));
        key_->setSymbol(QStringLiteral("lock.open"));
        key_->setTone(Palette::warning);
    }
}

void PrivacySection::showExclusions(const QStringList& bundles) {
    if (shownBundles_ == bundles) return;
    shownBundles_ = bundles;
    rows_.clear();
    dividers_.clear();
    // Later: the click that removes an application runs inside its row.
    while (QLayoutItem* item = exclusionRows_->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const QString& bundle : bundles) {
        auto* divider = rows_.empty() ? nullptr : new RowDivider;
        if (divider) exclusionRows_->addWidget(divider);
        // Every entry of the ids the row stands for goes, the others keep their order.
        auto* row = new ExcludedAppRow(bundle, lookup_, [this](const QStringList& ids) {
            QStringList kept = this->model().excludedBundles();
            for (const QString& id : ids) kept.removeAll(id);
            this->model().setExcludedBundles(kept);
        });
        connect(row, &ExcludedAppRow::answered, this, &PrivacySection::arrangeExclusions);
        exclusionRows_->addWidget(row);
        rows_.push_back(row);
        dividers_.push_back(divider);
    }
    // The divider above "Add an application".
    if (!bundles.isEmpty()) exclusionRows_->addWidget(new RowDivider);
    arrangeExclusions();
}

void PrivacySection::arrangeExclusions() {
    // Ids that name one installed application are one row, the first of them in the list
    // (which is never hidden, so every other row shown keeps its divider).
    QHash<QString, ExcludedAppRow*> rowOf;
    QHash<ExcludedAppRow*, QStringList> ids;
    for (ExcludedAppRow* row : rows_) {
        const std::optional<QString> application = row->application();
        ExcludedAppRow* first = application ? rowOf.value(*application) : nullptr;
        if (!first) {
            if (application) rowOf.insert(*application, row);
            first = row;
        }
        ids[first] << row->bundle();
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool shown = ids.contains(rows_[i]);
        rows_[i]->setVisible(shown);
        if (shown) rows_[i]->standFor(ids.value(rows_[i]));
        if (dividers_[i]) dividers_[i]->setVisible(shown);
    }
}

}  // namespace quillory
