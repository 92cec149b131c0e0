#include "support/fake_pickers.h"

#include <QFileInfo>

int FakePickers::release()
{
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

QFuture<PickResult> FakePickers::answer(Call call)
{
    calls.append(std::move(call));
    const PickResult result = results.isEmpty() ? PickResult{} : results.takeFirst();
    if (!hold) return cc::readyFuture(result);
    cc::Deferred<PickResult> later;
    m_waiting.append([later, result] { later.resolve(result); });
    return later.future();
}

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

QFuture<std::optional<QString>> FakePickers::saveFile(const QString& suggestedName, const QStringList& allowedExtensions)
{
    calls.append(Call{QStringLiteral("saveFile"), allowedExtensions, ImageSource::Gallery, 100, suggestedName});
    const std::optional<QString> path = savePaths.isEmpty() ? std::nullopt : savePaths.takeFirst();
    if (!hold) return cc::readyFuture(path);
    cc::Deferred<std::optional<QString>> later;
    m_waiting.append([later, path] { later.resolve(path); });
    return later.future();
}
