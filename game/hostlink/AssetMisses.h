#pragma once
// What the running program asked of the data kit and did not find: a picture, model, sound,
// text or layout looked up by its id. Each miss is counted; the first of each id is logged
// at the trace level (shown under --verbose), so a missing asset shows by name instead of as
// an empty corner of a screen, and whole-program tests hold the misses against the list of
// assets that the data may leave out.
#include <string>
#include <vector>

namespace zv::assets {

// Resource: a file of the framework's bundle, asked by the framework (a picture of its
// dialogs, the splash movie).
enum class AssetKind { Picture, Model, Sound, Text, Layout, Resource };

const char* AssetKindName(AssetKind kind);

// Counts a miss of the id (a number, a name, or "bank:number").
void NoteAssetMiss(AssetKind kind, const std::string& id);
void NoteAssetMiss(AssetKind kind, long long id);

struct AssetMiss {
    AssetKind kind;
    std::string id;
    long long count;
};

// Every id missed since the start (or the last clear), in the order first missed.
std::vector<AssetMiss> AssetMisses();
long long AssetMissCount();
// Forgets the misses and the watched ids with what was found of them.
void ClearAssetMisses();

// Ids that a check waits to see found (an asset the kit lacked until lately): a lookup that
// finds one of them is remembered. Cheap to ask while nothing is watched.
void WatchAssetFound(AssetKind kind, const std::string& id);
bool WatchingAssets();
void NoteAssetFound(AssetKind kind, const std::string& id);
// The watched ids found so far, as "kind id".
std::vector<std::string> WatchedAssetsFound();

} // namespace zv::assets
