/*
 * Each request is logged in `calls` and takes the next scripted answer from the list for its kind.
 * answerWith() does this for all of them and either answers at once or, under `hold`, queues a
 * closure for release().
 */
#include "support/fake_pickers.h"

#include <QFileInfo>

int FakePickers::release()
{
    // The list is emptied before any answer runs, because an answer may lead the screen to make
    // another held request. That one joins the new list, waits for the next release() and is not
    // counted here.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& answer : waiting) answer();
    return int(waiting.size());
}

PickResult FakePickers::files(const QStringList& paths)
{
    PickResult result;
    for (const QString& path : paths) result.files.append(PickedFile{QFileInfo(path).fileName(), path});
    return result;
}

PickResult FakePickers::failure(const QString& error, bool unavailable)
{
    PickResult result;
    result.error = error;
    result.unavailable = unavailable;
    return result;
}

template <class T>
QFuture<T> FakePickers::answerWith(Call call, QList<T>& answers)
{
    calls.append(std::move(call));
    // The answer is taken when the request is made, even under `hold`, so one scripted between the
    // request and release() goes to a later request. With dates {A} and two requests, the first
    // gets A and the second an empty optional.
    const T value = answers.isEmpty() ? T{} : answers.takeFirst();
    if (!hold) return cc::readyFuture(value);
    cc::Deferred<T> later;
    m_waiting.append([later, value] { later.resolve(value); });
    return later.future();
}

QFuture<PickResult> FakePickers::answer(Call call) { return answerWith(std::move(call), results); }

QFuture<PickResult> FakePickers::pickFiles(const QStringList& allowedExtensions)
{
    return answer(Call{QStringLiteral("pickFiles"), allowedExtensions, ImageSource::Gallery, 100, {}});
}

QFuture<PickResult> FakePickers::pickFile()
{
    return answer(Call{QStringLiteral("pickFile"), {}, ImageSource::Gallery, 100, {}});
}

QFuture<PickResult> FakePickers::pickGalleryImages()
{
    return answer(Call{QStringLiteral("pickGalleryImages"), {}, ImageSource::Gallery, 100, {}});
}

QFuture<PickResult> FakePickers::pickImage(ImageSource source, int quality)
{
    return answer(Call{QStringLiteral("pickImage"), {}, source, quality, {}});
}

QFuture<std::optional<QString>> FakePickers::saveFile(const QString& suggestedName, const QStringList& allowedExtensions,
                                                     const QString& startFolder)
{
    return answerWith(Call{QStringLiteral("saveFile"), allowedExtensions, ImageSource::Gallery, 100, suggestedName, startFolder},
                      savePaths);
}

QFuture<std::optional<QDate>> FakePickers::openDatePicker(const DatePickRequest& request, QWidget*)
{
    // The fields not set here keep their defaults, such as quality 100.
    Call call{QStringLiteral("pickDate")};
    call.date = request;
    return answerWith(std::move(call), dates);
}

QFuture<std::optional<QTime>> FakePickers::openTimePicker(QTime initial, QWidget*)
{
    Call call{QStringLiteral("pickTime")};
    call.time = initial;
    return answerWith(std::move(call), times);
}
