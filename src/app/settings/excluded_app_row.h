// One excluded application in the Privacy section: its icon, its name with the excluded ids
// that name it under it, and a button that stops excluding it. Until the lookup answers (and
// for an id no installed application has) it shows the id alone, a dashed placeholder and
// "Not installed".
#pragma once

#include "app/settings/excluded_app_lookup.h"

#include <QAbstractButton>
#include <QFutureWatcher>
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class Label;
class SymbolView;

// The round minus that removes a row: the secondary colour, red under the pointer.
class RemoveButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit RemoveButton(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(22, 22); }
    bool isHovering() const { return hovering_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovering_ = false;
};

// The application's icon, or the dashed placeholder without one.
class ExcludedAppIcon : public QWidget {
    Q_OBJECT

public:
    explicit ExcludedAppIcon(QWidget* parent = nullptr);

    void setIcon(const QIcon& icon);
    bool hasIcon() const { return !icon_.isNull(); }
    QSize sizeHint() const override { return QSize(20, 20); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
};

class ExcludedAppRow : public QWidget {
    Q_OBJECT

public:
    // `remove` is run by the remove button with the ids the row stands for.
    ExcludedAppRow(const QString& bundle, std::shared_ptr<ExcludedAppLookup> lookup,
                   std::function<void(const QStringList& bundles)> remove,
                   QWidget* parent = nullptr);

    // The excluded id the row was made for.
    QString bundle() const { return bundle_; }
    // The excluded ids the row stands for (its own first): the section gives it those of
    // other entries of the list that name the same application.
    const QStringList& bundles() const { return bundles_; }
    void standFor(const QStringList& bundles);
    const std::optional<QString>& name() const { return name_; }
    // The desktop-file id of the installed application the lookup found; none before it
    // answers and for an id no installed application has.
    std::optional<QString> application() const;
    // Whether the lookup has answered.
    bool isAnswered() const { return answered_; }

    ExcludedAppIcon* iconView() const { return icon_; }
    Label* nameLabel() const { return nameLabel_; }
    Label* bundleLabel() const { return bundleLabel_; }
    Label* notInstalledLabel() const { return notInstalled_; }
    RemoveButton* removeButton() const { return remove_; }

Q_SIGNALS:
    void answered();

private:
    void show(const std::optional<ExcludedAppLookup::Found>& found);
    void showIds();

    QString bundle_;
    QStringList bundles_;
    std::optional<ExcludedAppLookup::Found> found_;
    std::optional<QString> name_;
    bool answered_ = false;
    ExcludedAppIcon* icon_;
    Label* nameLabel_;
    Label* bundleLabel_;
    Label* notInstalled_;
    RemoveButton* remove_;
    QFutureWatcher<std::optional<ExcludedAppLookup::Found>> lookingUp_;
};

}  // namespace quillory
