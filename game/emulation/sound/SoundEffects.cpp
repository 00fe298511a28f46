/*
 * Builds numbered sound effects from a text table and vehicle loops from a fixed one, then routes
 * play, stop and volume calls to them. InitSE creates the samples, registers entries by id in the
 * effect player and puts the loops into groups known to the controller; TermSE undoes the sample
 * and entry part. An effect request goes from id to entry to the sample's sound, at the volume of
 * the entry's channel. A loop control goes from slot to group to each loop, which turns the value
 * into gain and pitch through its curves, so a slot must be bound to a group before its controls
 * have an effect.
 */
#include "game/emulation/sound/SoundEffects.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "game/hostlink/ResourcePaths.h"
#include "game/engine/base/Log.h"
#include "game/emulation/sound/AudioSystem.h"
#include "game/emulation/sound/Sound.h"
#include "game/hostlink/AssetMisses.h"

CSEPlayer g_sePlayer;
CICSSample g_icsLoops[kIcsLoopCount];
CICS g_icsGroups[kIcsGroupCount];
CICSController g_icsController;

// Curve points in units of 1/127 where the values are whole.
#define K(v) (float(v) / 127.0f)
// Volume points are {x, y} pairs from x = 0 to x = 1, at most six. The jump between 58 and 58.1 in
// the two bra_loop curves lies between two whole control values: at 58 the first loop has 60/127
// and the second 0.001, and at 59 the second has taken over.
const IcsLoopSpec kIcsLoops[kIcsLoopCount] = {
    {"SoundData/adx/boat05_01.adx", 1024, 0.5f, 0.6f, 4, {{0, K(103)}, {K(102), K(30)}, {K(103), 0}, {1, 0}}},
    {"SoundData/adx/boat03_02_01.adx",
     1024,
     0.5f,
     0.6f,
     6,
     {{0, 0.001f}, {K(15), 0.001f}, {K(16), K(32)}, {K(32), K(104)}, {K(82), K(117)}, {1, K(82)}}},
    {"SoundData/adx/boat03_02_01.adx",
     1024,
     0.5f,
     0.6f,
     6,
     {{0, 0.001f}, {K(69), 0.001f}, {K(70), K(25)}, {K(89), K(99)}, {K(98), K(122)}, {1, 1}}},
    {"SoundData/adx/bicycle01.adx", 768, 0.45f, 0.5f, 2, {{0, K(30)}, {1, 1}}},
    {"SoundData/adx/bicycle02.adx", 769, 0.52f, 0.57f, 2, {{0, K(40)}, {1, 1}}},
    {"SoundData/adx/bra_loop21.adx",
     256,
     0.48f,
     0.53f,
     4,
     {{0, K(70)}, {K(58), K(60)}, {58.1f / 127.0f, 0.001f}, {1, 0.0001f}}},
    {"SoundData/adx/bra_loop20.adx",
     256,
     0.48f,
     0.53f,
     5,
     {{0, 0.0001f}, {K(58), 0.001f}, {58.1f / 127.0f, K(50)}, {K(70), K(60)}, {1, K(70)}}},
    {"SoundData/adx/slide_loop01.adx", 257, 0.48f, 0.52f, 2, {{0, K(30)}, {1, 1}}},
};
#undef K
// The five groups, in the order they are registered; loops join them in table order.
const int kIcsGroupOrder[kIcsGroupCount] = {1024, 256, 257, 768, 769};

namespace {

// Owns the table's samples. Entries that name the same file share one sample, and with it one
// sound.
std::vector<CSample*> g_seSamples;
// Owns every entry made from the table, including those Register refused or a later line with the
// same id replaced, so TermSE can free them all.
std::vector<SEEntry*> g_seEntries;

// Lines of the effect table: a line feed ends a line, so does a 0xFF byte (the old end-of-
// file mark); lines longer than kSEMaxLineLength are split.
class TableReader {
public:
    // Keeps a reference, so the byte vector must outlive the reader.
    explicit TableReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    // False when nothing was read: the end of the data, or a 0xFF at the start of a line.
    bool Next(std::string* line) {
        line->clear();
        while (pos_ < bytes_.size()) {
            const uint8_t c = bytes_[pos_++];
            // The mark is consumed either way. After some text it just ends that line, and the
            // next call goes on behind it; only at the start of a line does it give false.
            if (c == 0xFF) return !line->empty();
            // A blank line gives true with an empty string, which callers have to skip.
            if (c == '\n') return true;
            line->push_back(char(c));
            // The rest comes back as the next line. A line of exactly the maximum length leaves
            // its line feed behind, which then reads as an empty line.
            if (line->size() == size_t(kSEMaxLineLength)) return true;
        }
        return !line->empty();
    }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

// Columns as they stand (no trimming); a missing column is empty.
std::string Column(const std::string& line, int index) {
    // For "12,3,foo.adx" and index 2, start moves from 0 to 3 to 5, and the result is "foo.adx".
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos) return std::string();
        start = comma + 1;
    }
    const size_t end = line.find(',', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The C library's atoi, without its undefined behaviour on numbers out of range.
int Decimal(const std::string& text) {
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // Where long has 64 bits, 3000000000 fits it but not int, so it becomes INT_MAX here. Text
    // without leading digits gives 0.
    return int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// Only a lower-case "0x" selects hexadecimal: "0x1F" is 31, while "0X1F" reads as decimal 0.
// Values above 0x7FFFFFFF become negative ids, so "0xFFFFFFFF" is -1.
int EffectId(const std::string& text) {
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
        const unsigned long v = std::strtoul(text.c_str() + 2, nullptr, 16);
        return int(uint32_t(std::min<unsigned long>(v, 0xFFFFFFFFul)));
    }
    return Decimal(text);
}

SEKind KindOf(const std::string& column) {
    // Only the first character decides, so trailing text or a carriage return in this column does
    // not change the kind.
    if (column.empty()) return SE_KIND_OTHER;
    switch (column[0]) {
    case 'P': return SE_KIND_PLAY;
    case 'L': return SE_KIND_LOOP;
    case 'O': return SE_KIND_STOP;
    default: return SE_KIND_OTHER;
    }
}

bool ValidChannel(int channel) { return channel >= 0 && channel < kSEChannelCount; }

} // namespace

// --- samples and effects ---------------------------------------------------------------

CSample::CSample(const std::string& path, CAudioSystem* system) : path_(path) {
    // After a failed read the object still exists, but with a null sound and loaded_ false; users
    // of a sample must check for that.
    if (!GameFileReadAll(path, &bytes_)) {
        bytes_.clear();
        return;
    }
    audio_ = new CAudio(system);
    audio_->SetSourceMemory(bytes_.data(), int32_t(bytes_.size()), nullptr, path_);
    loaded_ = true;
}

// The body runs before the members are destroyed, so the sound goes while the bytes it was given
// still exist.
CSample::~CSample() { delete audio_; }

SEEntry::SEEntry(CSample* sample, SEKind kind, const int32_t params[4]) : sample_(sample), kind_(kind) {
    std::copy(params, params + 4, params_);
}

void SEEntry::Play(int volumePercent) {
    if (g_tlsndSoundPaused || !sample_ || !sample_->IsLoaded() || !sample_->GetAudio()) return;
    // Leaves before the volume is set, because the sound may be shared with an entry that is
    // playing it.
    if (kind_ == SE_KIND_OTHER) return;
    CAudio* audio = sample_->GetAudio();
    // Above 100 asks for more than full gain; the back end clamps it.
    audio->SetVolume(float(volumePercent) / 100.0f);
    switch (kind_) {
    // A sample has a single sound, so a repeated request restarts the effect instead of
    // overlapping it.
    case SE_KIND_PLAY:
        audio->Stop();
        audio->Play(false);
        break;
    case SE_KIND_LOOP:
        audio->Stop();
        audio->Play(true);
        break;
    // Acts on the sample, not on a particular entry: an 'O' line ends the loop that an 'L' line
    // with the same file name started.
    case SE_KIND_STOP: audio->Stop(); break;
    default: break;
    }
}

CSEPlayer::CSEPlayer() {
    // Channels 0 to 6 start at 127, a requested gain of 1.27; channels 7 to 9 are silent until a
    // volume is set.
    for (int i = 0; i < kSEChannelCount; ++i) channelVolumes_[i] = i < 7 ? 127 : 0;
}

// Writes both maps together, which the other methods rely on when they look up an id from one in
// the other. A repeated id replaces the earlier entry and channel. The player does not own the
// entry.
void CSEPlayer::Register(SEEntry* entry, int id, int channel) {
    if (!ValidChannel(channel)) return;
    entries_[id] = entry;
    channels_[id] = channel;
}

void CSEPlayer::Play(int id) {
    auto it = entries_.find(id);
    // An entry whose sample file could not be read still counts as found; SEEntry::Play then does
    // nothing.
    if (it == entries_.end() || !it->second) {
        zv::assets::NoteAssetMiss(zv::assets::AssetKind::Sound, "effect " + std::to_string(id));
        return;
    }
    if (zv::assets::WatchingAssets())
        zv::assets::NoteAssetFound(zv::assets::AssetKind::Sound, "effect " + std::to_string(id));
    it->second->Play(channelVolumes_[channels_[id]]);
}

void CSEPlayer::SetChannelVolume(int channel, int volume) {
    if (!ValidChannel(channel)) return;
    // Stored for later plays, then applied to the channel's existing sounds. A sample also used on
    // another channel changes there too, since the last volume set on it wins.
    channelVolumes_[channel] = volume;
    for (const auto& [id, ch] : channels_) {
        if (ch != channel) continue;
        SEEntry* entry = entries_[id];
        if (entry && entry->GetSample() && entry->GetSample()->GetAudio()) {
            entry->GetSample()->GetAudio()->SetVolume(float(volume) / 100.0f);
        }
    }
}

// Stops by sample, so an effect on another channel that shares the file goes quiet as well.
void CSEPlayer::StopChannel(int channel) {
    if (!ValidChannel(channel)) return;
    for (const auto& [id, ch] : channels_) {
        if (ch != channel) continue;
        SEEntry* entry = entries_[id];
        if (entry && entry->GetSample() && entry->GetSample()->GetAudio()) entry->GetSample()->GetAudio()->Stop();
    }
}

// Deletes no entries, and keeps the channel volumes, which therefore survive a new InitSE.
void CSEPlayer::Clear() {
    entries_.clear();
    channels_.clear();
}

int CSEPlayer::GetChannelVolume(int channel) const { return ValidChannel(channel) ? channelVolumes_[channel] : 0; }

SEEntry* CSEPlayer::Find(int id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second;
}

int CSEPlayer::GetChannel(int id) const {
    auto it = channels_.find(id);
    return it == channels_.end() ? -1 : it->second;
}

// --- envelopes and loops ---------------------------------------------------------------

void CEnvelope::Reset(float y0, float y1) {
    points_.clear();
    points_.push_back({0.0f, y0});
    points_.push_back({1.0f, y1});
}

void CEnvelope::AddPoint(float y, float x) {
    // Inserting before the first larger x keeps the points sorted, as Evaluate needs. Points with
    // equal x stay in the order they were added. Note that y comes first in the parameters.
    auto it = std::find_if(points_.begin(), points_.end(), [x](const Point& p) { return p.x > x; });
    points_.insert(it, {x, y});
}

float CEnvelope::Evaluate(float x) const {
    if (points_.empty()) return 0.0f;
    if (points_.size() == 1) return points_[0].y;
    // An x outside all segments falls back to the last one and is extrapolated along its line;
    // nothing is clamped here.
    size_t i = points_.size() - 2;
    for (size_t k = 0; k + 1 < points_.size(); ++k) {
        // The first match wins, so at an x shared by two segments the earlier segment gives the
        // value.
        if (points_[k].x <= x && x <= points_[k + 1].x) {
            i = k;
            break;
        }
    }
    const Point& a = points_[i];
    const Point& b = points_[i + 1];
    // Two points at one x make a step: take the later value instead of dividing by zero.
    if (b.x == a.x) return b.y;
    // For a curve from 30/127 at 0 to 1 at 1, x = 0.5 gives 0.236 + 0.5 * 0.764 = 0.618.
    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}

CICSSample::CICSSample() = default;

// Does not free the previous sample. The loop holds the pointer until TermSE deletes it, so a new
// one should be set only after that.
void CICSSample::SetSample(CSample* sample, float baseVolume) {
    sample_ = sample;
    hasSample_ = sample != nullptr;
    baseVolume_ = baseVolume;
}

// Called once the sample is deleted; SetControl and SetVolume then return early instead of using a
// dangling pointer.
void CICSSample::Forget() {
    sample_ = nullptr;
    hasSample_ = false;
}

void CICSSample::SetControl(int value) {
    if (!hasSample_ || !sample_ || !sample_->GetAudio()) return;
    CAudio* audio = sample_->GetAudio();
    // Zero means off: the curves are not read and lastX_ keeps the last nonzero position.
    if (value == 0) {
        audio->Stop();
        return;
    }
    const int32_t state = audio->GetState();
    // The control is set again and again while a loop runs, so Play is skipped when the sound is
    // preparing or playing, or it would be started anew on each call.
    if (state != Quelm::MEDIA::AUDIO_STATE_PREPARING && state != Quelm::MEDIA::AUDIO_STATE_PLAYING &&
        state != Quelm::MEDIA::AUDIO_STATE_FINISHED) {
        audio->Play(true);
    }
    const float x = float(value) / 127.0f;
    lastX_ = x;
    // On the boat05_01 curve, control 102 gives 30/127 = 0.236; with a group volume of 64/127 the
    // gain is about 0.119.
    audio->SetVolume(volume_.Evaluate(x) * groupVolume_);
    // 0.5 on the pitch curve is the recorded rate; each 1/120 either side is a factor 1.065.
    const float point = pitch_.Evaluate(x);
    // pitchPoint_ starts as NaN, which equals nothing, so the first call always computes the
    // factor.
    if (!(point == pitchPoint_)) {
        pitchPoint_ = point;
        // A point of 0.6 is 12 steps up, a factor of about 2.13; 0.45 is 6 steps down, about 0.69.
        pitchFactor_ = std::pow(1.065f, (point - 0.5f) * 120.0f);
    }
    audio->SetPitch(pitchFactor_);
}

void CICSSample::SetVolume(float scale) {
    // Stored before the sample check so that the next SetControl uses it even if nothing can be
    // set now. The gain below reuses the last control position.
    groupVolume_ = baseVolume_ * scale;
    if (!hasSample_ || !sample_ || !sample_->GetAudio()) return;
    sample_->GetAudio()->SetVolume(groupVolume_ * volume_.Evaluate(lastX_));
}

void CICS::Control(int control, int value) {
    if (control == TLSND_ICS_GROUP_VOLUME) {
        for (CICSSample* loop : samples_) loop->SetVolume(float(value) / 127.0f);
    } else if (control == TLSND_ICS_CONTROL) {
        for (CICSSample* loop : samples_) loop->SetControl(value);
    }
}

CICSController::CICSController() { std::fill(slots_, slots_ + kIcsSlotCount, 0); }

// The meaning of value depends on control: a group id such as 1024 when binding, otherwise a level
// from 0 to 127.
void CICSController::Control(int slot, int control, int value) {
    if (slot < 0 || slot >= kIcsSlotCount) return;
    if (control == TLSND_ICS_BIND_GROUP) {
        // Zero marks an unbound slot and is ignored here, so a binding can be replaced but not
        // removed this way. The id is not checked; a slot bound to an unknown group simply has no
        // effect.
        if (value != 0) slots_[slot] = value;
        return;
    }
    if (slots_[slot] == 0) return;
    if (CICS* group = FindGroup(slots_[slot])) group->Control(control, value);
}

int CICSController::GetSlot(int slot) const { return slot >= 0 && slot < kIcsSlotCount ? slots_[slot] : 0; }

CICS* CICSController::FindGroup(int id) const {
    auto it = groups_.find(id);
    return it == groups_.end() ? nullptr : it->second;
}

void CICSController::Clear() {
    std::fill(slots_, slots_ + kIcsSlotCount, 0);
    groups_.clear();
}

// --- the table ---------------------------------------------------------------------------

const std::vector<CSample*>& GetSESamples() { return g_seSamples; }

int InitSE(CAudioSystem* system) {
    // Frees what an earlier call built. Without it, old entries would pile up and the loops' old
    // samples would leak when SetSample overwrites them.
    TermSE();
    std::vector<uint8_t> table;
    if (!GameFileReadAll(kSETablePath, &table)) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "InitSE: the effect table %s cannot be read.", kSETablePath);
        return -1;
    }

    // First pass, to the very end: sample names in order of first appearance.
    std::map<std::string, int> sampleIndex;
    {
        TableReader reader(table);
        std::string line;
        while (!reader.AtEnd()) {
            // A false result here is only an end mark at the start of a line. This pass reads on
            // past it, so files named after the mark also get samples and indices.
            if (!reader.Next(&line) || line.empty()) continue;
            const std::string name = Column(line, 2);
            if (!name.empty() && !sampleIndex.count(name)) {
                // Taken before operator[] adds the name, so the first name gets 0 and the second
                // 1.
                const int next = int(sampleIndex.size());
                sampleIndex[name] = next;
            }
        }
    }
    g_seSamples.assign(sampleIndex.size(), nullptr);
    // The map runs in name order; the stored index puts each sample back in its place by first
    // appearance.
    for (const auto& [name, index] : sampleIndex) {
        g_seSamples[size_t(index)] = new CSample(std::string(kSESampleFolder) + name, system);
    }

    // Second pass: the entries, up to a line that starts with the end mark.
    {
        TableReader reader(table);
        std::string line;
        while (reader.Next(&line)) {
            if (line.empty()) continue;
            const std::string idText = Column(line, 0);
            const std::string channelText = Column(line, 1);
            const std::string name = Column(line, 2);
            // An empty id or channel reads as 0, as atoi reads it; a channel outside 0-9 is
            // refused by Register.
            const int channel = Decimal(channelText);
            const int32_t params[4] = {Decimal(Column(line, 3)), Decimal(Column(line, 4)), Decimal(Column(line, 5)),
                                       Decimal(Column(line, 6))};
            // A line without a sample name has no sample to look up: its id is registered and
            // plays nothing.
            const auto found = sampleIndex.find(name);
            CSample* sample = found == sampleIndex.end() ? nullptr : g_seSamples[size_t(found->second)];
            auto* entry = new SEEntry(sample, KindOf(Column(line, 7)), params);
            // Recorded before Register, which may refuse the entry, so it is freed in any case.
            g_seEntries.push_back(entry);
            g_sePlayer.Register(entry, EffectId(idText), channel);
        }
    }

    // The vehicle loops and their groups.
    for (CICS& group : g_icsGroups) group.Clear();
    for (int i = 0; i < kIcsLoopCount; ++i) {
        const IcsLoopSpec& spec = kIcsLoops[i];
        CICSSample& loop = g_icsLoops[i];
        // Each loop gets its own sample even where two specs name the same file, so both can sound
        // at once with different gain and pitch.
        loop.SetSample(new CSample(spec.sample, system), 1.0f);
        loop.PitchCurve().Reset(spec.pitch0, spec.pitch1);
        const CEnvelope::Point* v = spec.volume;
        loop.VolumeCurve().Reset(v[0].y, v[spec.volumePoints - 1].y);
        // Reset has placed the first and last points, so only the inner ones are added: points 1
        // to 4 of six, none of two.
        for (int p = 1; p + 1 < spec.volumePoints; ++p) loop.VolumeCurve().AddPoint(v[p].y, v[p].x);
        for (int g = 0; g < kIcsGroupCount; ++g) {
            if (kIcsGroupOrder[g] == spec.group) g_icsGroups[g].AddSample(&loop);
        }
    }
    for (int g = 0; g < kIcsGroupCount; ++g) g_icsController.AddGroup(&g_icsGroups[g], kIcsGroupOrder[g]);
    return 0;
}

void TermSE() {
    // The player lets go of its pointers before the entries are deleted, and entries go before the
    // samples they point to. Calling this twice is harmless, as the lists are empty and the loop
    // samples null by then.
    g_sePlayer.Clear();
    for (SEEntry* entry : g_seEntries) delete entry;
    g_seEntries.clear();
    for (CSample* sample : g_seSamples) delete sample;
    g_seSamples.clear();
    for (CICSSample& loop : g_icsLoops) {
        delete loop.GetSample();
        loop.Forget();
    }
}

namespace {
uint32_t s_seRequests = 0;
}

// Counts the request and returns 1 even when the id is unknown or sound is paused.
int tlsndPlaySE(int id) {
    ++s_seRequests;
    g_sePlayer.Play(id);
    return 1;
}

uint32_t tlsndSERequestCount() { return s_seRequests; }

int tlsndSystemControl(int channel, int command, int value) {
    if (command == TLSND_CMD_CHANNEL_VOLUME) {
        // Channel 8 stands for a whole set here, so it cannot be addressed alone.
        if (channel == 8) {
            for (int c = 0; c < kSEChannelCount; ++c) g_sePlayer.SetChannelVolume(c, value);
        } else {
            g_sePlayer.SetChannelVolume(channel, value);
        }
    } else if (command == TLSND_CMD_STOP_CHANNEL || command == TLSND_CMD_STOP_CHANNEL_2) {
        if (channel == 8) {
            // The set is smaller than for volumes: only channels 0 to 6 are stopped, while 7 and 9
            // need a call with their own number.
            for (int c = 0; c <= 6; ++c) g_sePlayer.StopChannel(c);
        } else {
            g_sePlayer.StopChannel(channel);
        }
    }
    return 0;
}

// Returns 1 even if the slot is out of range or unbound.
int tlsndIcsControl(int slot, int control, int value) {
    g_icsController.Control(slot, control, value);
    return 1;
}

int tlsndStreamInit(int, int, int) { return 1; }
