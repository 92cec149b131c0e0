#pragma once
// Pickers whose answers the test scripts; it records every request. Installed for the life of a
// ScopedFakePickers.
#include "platform/future_utils.h"
#include "platform/pickers.h"

#include <QList>
#include <functional>

class FakePickers final : public Pickers {
public:
    struct Call {
        QString operation;          // "pickFiles", "pickFile", "pickGalleryImages", "pickImage", "saveFile",
                                    // "pickDate", "pickTime"
        QStringList extensions;
        ImageSource source = ImageSource::Gallery;
        int quality = 100;
        QString suggestedName;
        QString startFolder;        // saveFile: the folder the dialog opens in
        DatePickRequest date = {};  // pickDate: the request as the picker received it (clamped)
        QTime time = {};            // pickTime: the time it opened at
    };

    QList<Call> calls;
    // The answers to the pick requests, in order; when none is left a request is cancelled.
    QList<PickResult> results;
    // The answers to the save dialogs, in order; when none is left the dialog is cancelled.
    QList<std::optional<QString>> savePaths;
    // The answers to the date and time pickers, in order; when none is left the picker is cancelled.
    QList<std::optional<QDate>> dates;
    QList<std::optional<QTime>> times;
    // While set, requests wait until release() (to see what a screen shows meanwhile).
    bool hold = false;

    // Answers every waiting request; gives how many there were.
    int release();
    int waiting() const { return int(m_waiting.size()); }

    // A result of picked files from paths (names are the paths' last segments).
    static PickResult files(const QStringList& paths);
    static PickResult failure(const QString& error, bool unavailable = false);

    QFuture<PickResult> pickFiles(const QStringList& allowedExtensions = {}) override;
    QFuture<PickResult> pickFile() override;
    QFuture<PickResult> pickGalleryImages() override;
    QFuture<PickResult> pickImage(ImageSource source, int quality = 100) override;
    QFuture<std::optional<QString>> saveFile(const QString& suggestedName, const QStringList& allowedExtensions,
                                             const QString& startFolder = {}) override;

protected:
    QFuture<std::optional<QDate>> openDatePicker(const DatePickRequest& request, QWidget* parent) override;
    QFuture<std::optional<QTime>> openTimePicker(QTime initial, QWidget* parent) override;

private:
    QFuture<PickResult> answer(Call call);
    template <class T>
    QFuture<T> answerWith(Call call, QList<T>& answers);
    QList<std::function<void()>> m_waiting;
};

struct ScopedFakePickers {
    FakePickers pickers;
    ScopedFakePickers() { Pickers::setInstance(&pickers); }
    ~ScopedFakePickers() { Pickers::setInstance(nullptr); }
};
