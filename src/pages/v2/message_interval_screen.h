#pragma once
// Message Settings: the pause between bulk sends, a whole number from 2 up, stepped by one and kept
// in the preferences store only when Save is pressed and the store takes it. Pushed by the settings
// hub; a full screen with its own top bar whose back arrow pops its route.
#include <QWidget>

class CCPrimaryButton;
class FlatTopBar;
class GlyphButton;
class StyledLabel;

class MessageIntervalScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimum = 2;
    static inline const QString kSaved = QStringLiteral("Message interval time saved successfully!");
    static inline const QString kSaveFailed = QStringLiteral("Error saving message interval time: ");
    static constexpr int kSavedSnackMs = 4000;

    explicit MessageIntervalScreen(QWidget* parent = nullptr);

    int intervalTime() const { return _intervalTime; }
    bool isSaving() const { return _isSaving; }
    FlatTopBar* topBar() const { return m_topBar; }
    GlyphButton* decreaseButton() const { return m_minus; }
    GlyphButton* increaseButton() const { return m_plus; }
    CCPrimaryButton* saveButton() const { return m_save; }
    QString shownValue() const;

    void step(int delta);
    void _saveIntervalTime();

signals:
    // A save has ended (stored or refused).
    void saveEnded(bool stored);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _loadIntervalTime();
    void _refresh();

    int _intervalTime = kMinimum;
    bool _isSaving = false;

    FlatTopBar* m_topBar = nullptr;
    GlyphButton* m_minus = nullptr;
    GlyphButton* m_plus = nullptr;
    StyledLabel* m_value = nullptr;
    CCPrimaryButton* m_save = nullptr;
};
