#pragma once
// What a printed PDF says: its text as pdftotext (poppler-utils) extracts it,
// one string per page.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The text of every page of the PDF file, in page order ({} when the file
// cannot be read). layout keeps the words of a line in their columns.
inline std::vector<std::string> pdfPages(const QString& path, bool layout = true) {
    QProcess process;
    QStringList arguments;
    if (layout)
        arguments << QStringLiteral("-layout");
    arguments << path << QStringLiteral("-");
    process.start(QStringLiteral("pdftotext"), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    std::vector<std::string> pages;
    // Ligatures ("fi") read as their letters.
    for (const QString& page : text.split(QLatin1Char('\f')))
        pages.push_back(page.normalized(QString::NormalizationForm_KC).toStdString());
    // pdftotext ends the last page with a form feed too.
    if (!pages.empty() && pages.back().empty())
        pages.pop_back();
    return pages;
}

// How often needle occurs in text.
inline int occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Keeps a copy of a printed file in the tests' output folder
// (VELKORA_TEST_OUTPUT), where a person can look at it.
inline void keepPrintout(const QString& path, const QString& name) {
    const QString folder = qEnvironmentVariable("VELKORA_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile::remove(folder + QLatin1Char('/') + name);
    QFile::copy(path, folder + QLatin1Char('/') + name);
}
