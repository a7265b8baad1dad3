#pragma once
// Writes a realistic catalogue for benchmarks: Russian and Latin titles, categories (two of them
// film categories), borrowers with lending history, rich-text comments and movie rows.

#include <QString>

struct GeneratorOptions
{
    int disks = 20000;
    int itemsPerDisk = 50;
    unsigned seed = 1;
};

/// Creates folder/KVRBase.kvd (the file must not exist). Returns false with a message on failure.
bool generateCatalogue(const QString& folder, const GeneratorOptions& options, QString* error);

/// The catalogue folder a benchmark works on: given when not empty, else a catalogue generated into
/// scratch with options. Returns "" after printing why when generation failed.
QString benchCatalogue(const QString& given, const QString& scratch, const GeneratorOptions& options = {});

/// Peak resident memory of this process in MiB (VmHWM).
double peakMemoryMiB();
