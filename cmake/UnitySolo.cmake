# Sources compiled on their own in a batched build: each keeps file-local helpers or types
# whose names another file of its target also uses. A batch that fails with "redefinition"
# or "ambiguous" names the file to add here.
set(ZV_UNITY_SOLO
  framework/services/Interstitial.cpp
  game/app/flow/StageLoaders.cpp
  game/app/flow/TitleSequence.cpp
  game/emulation/graphics/TevraShadowMgr.cpp
  game/emulation/graphics/TevraSpriteMgr.cpp
  game/emulation/graphics/tlBackground.cpp
  game/engine/media/DataSource.cpp
  game/engine/textureloader/DxtCodec.cpp
  game/engine/textureloader/PVRTextureLoader.cpp
  game/menus/DriverSelectScene.cpp
  game/menus/GuiCallbacks.cpp
  game/menus/HelpOptions.cpp
  game/menus/MenuEngine.cpp
  game/menus/NameRegister.cpp
  game/menus/OverlayMenus.cpp
  game/world/CourseCollision.cpp
  game/world/citylife/CityLifeTables.cpp
  game/world/citylife/Crowds.cpp
  game/world/citylife/Roadside.cpp
  game/world/hud/Printer.cpp
  game/world/hud/RaceHud.cpp
  game/world/hud/Results.cpp
  game/world/minigames/ArenaTables.cpp
  game/world/minigames/BoxDraw.cpp
  game/world/people/Motion.cpp
  game/world/people/Reactions.cpp
  game/world/people/Voices.cpp
  game/world/scene/PlayerShadow.cpp
  game/world/rides/Customers.cpp
  game/world/rides/RideTables.cpp
  game/world/rides/SeatedPassenger.cpp
  game/world/scene/GameCamera.cpp
  game/world/scene/SceneTables.cpp
  game/world/taxi/CarEffects.cpp
  game/world/taxi/PlayerDrive.cpp
  game/world/traffic/TrafficCars.cpp
  game/world/traffic/TrafficManager.cpp
  platform/device/Device.cpp
  platform/dispatch/MainQueue.cpp
  platform/foundation/Paths.cpp
  platform/gl/ScreenCapture.cpp
  platform/messageui/MailComposer.cpp
  platform/network/Reachability.cpp
  platform/time/HostClock.cpp
  tests/e2e/Autopilot.cpp
  tests/framework/backend/PipelineTest.cpp
  tests/framework/backend/ShaderProgramTest.cpp
  tests/framework/core/SplashVideoTest.cpp
  tests/framework/netlib/RefTest.cpp
  tests/framework/services/LegalTest.cpp
  tests/framework/services/MPMatchTest.cpp
  tests/game/app/host/RunHostTest.cpp
  tests/game/app/shell/WyxBridgeTest.cpp
  tests/game/emulation/graphics/LayerFrameTest.cpp
  tests/game/emulation/graphics/ModelFrameTest.cpp
  tests/game/emulation/graphics/ModelParseTest.cpp
  tests/game/emulation/graphics/ShadowMgrTest.cpp
  tests/game/emulation/graphics/TextureMgrTest.cpp
  tests/game/engine/textureloader/FileDecodersTest.cpp
  tests/game/menus/JoyNavScreensTest.cpp
  tests/game/menus/NameRegisterTest.cpp
  tests/game/world/people/ReactionTest.cpp
  tests/game/world/traffic/TrafficManagerTest.cpp
  tests/tools/kit/CityKitTest.cpp
  tests/tools/kit/CityLifeRunTest.cpp
  tests/tools/kit/CityModelsTest.cpp
  tests/tools/kit/CityTrafficTest.cpp
  tests/tools/kit/FrontEndArtKitTest.cpp
  tests/tools/kit/KitTrafficTest.cpp
  tests/tools/kit/OriginalCityLifeRunTest.cpp
  tools/kit/KitCityLife.cpp
  tools/kit/KitDemo.cpp
  tools/kit/KitDriverSelect.cpp
  tools/kit/KitTraffic.cpp
  tools/kit/ResultsTableWriter.cpp
  tools/kit/city/CityPlaces.cpp
)
list(TRANSFORM ZV_UNITY_SOLO PREPEND ${CMAKE_SOURCE_DIR}/)
# Source properties belong to the directory that makes the target.
set(ZV_UNITY_TARGET_DIRS tools platform framework game game/engine game/emulation game/hostlink)
# The tests' folders exist in the build only when the tests are built.
if(ZV_BUILD_TESTS)
  list(APPEND ZV_UNITY_TARGET_DIRS tests tests/fuzz)
endif()
list(TRANSFORM ZV_UNITY_TARGET_DIRS PREPEND ${CMAKE_SOURCE_DIR}/)
set_source_files_properties(${ZV_UNITY_SOLO} DIRECTORY ${ZV_UNITY_TARGET_DIRS}
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
