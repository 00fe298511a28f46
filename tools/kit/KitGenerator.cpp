#include "tools/kit/KitGenerator.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tools/afs/AfsWriter.h"
#include "tools/kit/AdxEncoder.h"
#include "tools/kit/EffectTableWriter.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/XmlWriter.h"

namespace zvkit {

namespace fs = std::filesystem;
namespace cat = catalogue;

namespace {

std::string DataPath(const std::string& name) { return std::string(cat::kDataFolder) + name; }

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool AddDeviceTable(KitFiles* kit, std::string* error) {
    XmlElement root("DeviceAll");
    XmlElement& list = root.Child("Vector");
    for (const cat::DeviceRow& d : cat::kDevices) {
        list.Child("DeviceDatas")
            .Value("name", d.name)
            .Value("fps", d.fps)
            .Value("shadow", d.shadow)
            .Value("vibrate", d.vibrate);
    }
    return kit->Add(DataPath(cat::kDeviceTablePath), ToBytes(root.ToDocument()), error);
}

bool AddShaders(const KitOptions& options, KitFiles* kit, std::string* error) {
    std::error_code ec;
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(options.shaderDir, ec))
        if (entry.is_regular_file()) names.push_back(entry.path());
    if (ec || names.empty()) {
        *error = "no shaders in " + options.shaderDir;
        return false;
    }
    std::sort(names.begin(), names.end());
    for (const fs::path& p : names) {
        Bytes bytes;
        if (!ReadFileBytes(p.string(), &bytes)) {
            *error = "cannot read " + p.string();
            return false;
        }
        if (!kit->Add(DataPath(std::string(cat::kShaderFolder) + p.filename().string()), std::move(bytes), error))
            return false;
    }
    return true;
}

bool AddSounds(KitFiles* kit, std::string* error) {
    std::vector<EffectRow> rows;
    for (const cat::EffectEntry& e : cat::kEffects) {
        EffectRow row;
        row.id = e.id;
        row.channel = e.channel;
        row.sample = e.sample;
        row.kind = e.kind;
        rows.push_back(row);
        AdxOptions adx;
        adx.sampleRate = cat::kEffectSampleRate;
        adx.loop = e.kind == 'L';
        const double seconds = adx.loop ? 1.0 : 0.25;
        const auto pcm = SynthTone(adx.sampleRate, seconds, e.hz, 0.5, adx.loop ? 3.0 : 0.0);
        if (!kit->Add(DataPath(std::string(cat::kEffectSampleFolder) + e.sample), EncodeAdx(pcm, 1, adx), error))
            return false;
    }
    std::string table;
    if (!BuildEffectTable(rows, &table, error)) return false;
    return kit->Add(DataPath(cat::kEffectTablePath), ToBytes(table), error);
}

bool AddVoices(KitFiles* kit, std::string* error) {
    zvtools::AfsWriter afs;
    AdxOptions adx;
    adx.sampleRate = cat::kVoiceSampleRate;
    for (int i = 0; i < cat::kVoiceCount; ++i) {
        // Voices differ in pitch by their index, so a wrong entry is heard as a wrong note.
        const double hz = 200.0 * std::pow(2.0, double(i % 24) / 12.0);
        afs.Add(EncodeAdx(SynthTone(adx.sampleRate, 0.15, hz, 0.4, 6.0), 1, adx));
    }
    return kit->Add(DataPath(cat::kVoiceArchivePath), afs.Build(), error);
}

bool AddMusic(KitFiles* kit, std::string* error) {
    int track = 0;
    for (const cat::MusicEntry& m : cat::kMusic) {
        // A short tune per track: four notes of a scale starting on a note of its own.
        std::vector<int16_t> pcm;
        static const int kSteps[4] = {0, 4, 7, 12};
        for (int n = 0; n < 8; ++n) {
            const double hz = 220.0 * std::pow(2.0, double(track + kSteps[n % 4]) / 12.0);
            const auto note = SynthTone(cat::kMusicSampleRate, 0.25, hz, 0.3);
            pcm.insert(pcm.end(), note.begin(), note.end());
        }
        AdxOptions adx;
        adx.sampleRate = cat::kMusicSampleRate;
        adx.loop = m.loops;
        if (!kit->Add(DataPath(std::string(cat::kMusicFolder) + m.file), EncodeAdx(pcm, 1, adx), error)) return false;
        ++track;
    }
    return true;
}

} // namespace

bool GenerateKit(const KitOptions& options, KitFiles* kit, std::string* error) {
    return AddDeviceTable(kit, error) && AddShaders(options, kit, error) && AddSounds(kit, error) &&
           AddVoices(kit, error) && AddMusic(kit, error);
}

bool GenerateKitFolder(const KitOptions& options, const std::string& root, std::string* error) {
    KitFiles kit;
    if (!GenerateKit(options, &kit, error)) return false;
    std::error_code ec;
    const fs::path manifest = fs::path(root) / cat::kManifestName;
    // Only a folder that already holds a kit is cleared: a mistyped path never loses files.
    if (fs::exists(manifest, ec)) {
        fs::remove(manifest, ec);
        fs::remove_all(fs::path(root) / "data", ec);
    } else if (fs::exists(root, ec) && !fs::is_empty(root, ec)) {
        *error = root + " is not empty and holds no kit";
        return false;
    }
    return kit.WriteTo(root, error);
}

} // namespace zvkit
