// Scene table and figure records shared by the benchmark driver and the tests.
#include "BenchScene.h"

#include <cstdio>
#include <cstring>

// Scenes are found by a linear scan of this five-row table, either by printed name or by kind, and
// a run's results go into a small fixed array of named figures.
const SceneInfo kSceneInfos[5] = {
    {"pyramid20", SceneKind::pyramid20, 120, 600},
    {"pyramid100", SceneKind::pyramid100, 30, 300},
    {"tumbler", SceneKind::tumbler, 800, 600},
    {"rain", SceneKind::rain, 0, 600},
    {"joint_chains", SceneKind::jointChains, 30, 300},
};

const SceneInfo* FindScene(const char* name) {
    for (const SceneInfo& info : kSceneInfos) {
        if (std::strcmp(info.name, name) == 0) {
            return &info;
        }
    }
    return nullptr;
}

const SceneInfo& InfoOf(SceneKind kind) {
    for (const SceneInfo& info : kSceneInfos) {
        if (info.kind == kind) {
            return info;
        }
    }
    return kSceneInfos[0];
}

// Once four figures are stored, further ones are dropped silently; a name keeps at most 23
// characters plus its terminator.
void SceneFigures::Add(const char* name, double value, int decimals) {
    if (count == kMaxFigures) {
        return;
    }
    Figure& f = figures[count++];
    std::snprintf(f.name, sizeof(f.name), "%s", name);
    f.value = value;
    f.decimals = decimals;
}
