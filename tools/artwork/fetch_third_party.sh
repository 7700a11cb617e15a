#!/usr/bin/env bash
# Copies the third-party assets the application ships into assets/:
#   - the Inter font (OFL-1.1) from the Debian package fonts-inter,
#   - country flags (MIT) from the npm package flag-icons,
#   - Material Symbols icons (Apache-2.0) from the npm package @material-symbols/svg-400.
# npm packages are fetched with `npm pack` into a temporary folder; nothing is installed globally.
#
# Usage: tools/artwork/fetch_third_party.sh [repository root]
set -euo pipefail

ROOT="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
ASSETS="$ROOT/assets"
FLAG_ICONS_VERSION="7.6.0"
SYMBOLS_VERSION="0.48.2"
INTER_DIR="/usr/share/fonts/opentype/inter"   # fonts-inter 4.0~beta7+ds-1

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$ASSETS/fonts" "$ASSETS/flags" "$ASSETS/icon/symbols" "$ASSETS/LICENSES"

# --- Inter ------------------------------------------------------------------------------------
if [[ ! -d "$INTER_DIR" ]]; then
  echo "fonts-inter is not installed (apt-get install fonts-inter)" >&2
  exit 1
fi
for face in Regular Medium SemiBold Bold; do
  cp "$INTER_DIR/Inter-$face.otf" "$ASSETS/fonts/Inter-$face.otf"
done
# The Debian copyright file carries the full OFL text; keep it verbatim beside the fonts.
cp /usr/share/doc/fonts-inter/copyright "$ASSETS/LICENSES/Inter-OFL.txt"
cp /usr/share/doc/fonts-inter/copyright "$ASSETS/fonts/LICENSE-Inter-OFL.txt"

# --- npm packages -----------------------------------------------------------------------------
(cd "$WORK" && npm pack --silent "flag-icons@$FLAG_ICONS_VERSION" "@material-symbols/svg-400@$SYMBOLS_VERSION" >/dev/null)
mkdir -p "$WORK/flag-icons" "$WORK/symbols"
tar xzf "$WORK/flag-icons-$FLAG_ICONS_VERSION.tgz" -C "$WORK/flag-icons"
tar xzf "$WORK/material-symbols-svg-400-$SYMBOLS_VERSION.tgz" -C "$WORK/symbols"

# Flags: every two-letter 4:3 flag (the 249 ISO 3166-1 codes plus cp, dg, eu, ic, pc, un, xk, xx).
rm -f "$ASSETS/flags/"*.svg
for f in "$WORK/flag-icons/package/flags/4x3/"??.svg; do
  cp "$f" "$ASSETS/flags/$(basename "$f")"
done
cp "$WORK/flag-icons/package/LICENSE" "$ASSETS/LICENSES/flag-icons.txt"

# Symbols: rounded style, weight 400. The package draws them at 48 px; we ship them at 24 px
# (only the width and height attributes change, the view box stays).
# Each entry is "<our name>[:<package name>]" where the package's name differs from the one we use.
SYMBOLS=(
  chat room_service local_bar restaurant star star-fill alarm build handyman local_taxi
  cleaning_services do_not_disturb:do_not_disturb_on smart_button:buttons_alt call
  settings logout login menu close check check_circle search refresh notifications notifications-fill
  notifications_off chat_bubble chat_bubble-fill room_service hotel bed bar_chart receipt_long
  restaurant_menu:menu_book add remove edit delete arrow_back arrow_forward expand_more:keyboard_arrow_down
  expand_less:keyboard_arrow_up chevron_left chevron_right more_vert more_horiz language translate dark_mode
  light_mode contrast visibility visibility_off lock person group mail send attach_file image download upload
  open_in_new content_copy error error-fill info info-fill warning warning-fill done_all schedule
  help support_agent forum mood filter_list sort tune home meeting_room payments calendar_month
  cancel volume_up print call_end public badge qr_code_2 key devices touch_app cloud_off play_arrow
  sticky_note_2
  smartphone:mobile computer spa dashboard_customize
  bar_chart-fill forum-fill room_service-fill receipt_long-fill restaurant_menu-fill:menu_book-fill
  meeting_room-fill settings-fill alternate_email science broken_image
  lock_clock hourglass_top policy system_update_alt swap_horiz workspace_premium
  waving_hand lightbulb picture_as_pdf description movie music_note folder_zip table_chart
  auto_awesome:stars_2
  smart_toy redeem domain diamond autorenew hourglass_empty percent update event credit_card add_business
  account_balance_wallet
  person_add admin_panel_settings password
  web_asset_off
)
rm -f "$ASSETS/icon/symbols/"*.svg
for entry in "${SYMBOLS[@]}"; do
  ours="${entry%%:*}"
  theirs="${entry#*:}"
  src="$WORK/symbols/package/rounded/$theirs.svg"
  if [[ ! -f "$src" ]]; then
    echo "missing symbol: $theirs" >&2
    exit 1
  fi
  sed -e 's/width="48" height="48"/width="24" height="24"/' "$src" > "$ASSETS/icon/symbols/$ours.svg"
done
cp "$WORK/symbols/package/LICENSE" "$ASSETS/LICENSES/material-symbols.txt"

echo "fonts: $(ls "$ASSETS/fonts" | wc -l) files, flags: $(ls "$ASSETS/flags" | wc -l), symbols: $(ls "$ASSETS/icon/symbols" | wc -l)"
du -sh "$ASSETS/flags" "$ASSETS/icon/symbols" "$ASSETS/fonts"
