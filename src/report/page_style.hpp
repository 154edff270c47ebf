// The page's style sheet, inline like everything else on it.
#pragma once

namespace anglerot::report {

inline constexpr const char* page_style = R"css(
body{font:14px/1.45 system-ui,sans-serif;margin:1.5em auto;max-width:1100px;padding:0 1em;color:#1b1b1b;background:#fff}
h1{font-size:1.6em;margin-bottom:.2em} h2{margin-top:1.6em;border-bottom:1px solid #ccc} h3{margin-bottom:.3em}
table{border-collapse:collapse} td,th{padding:2px 8px;border-bottom:1px solid #e3e3e3;text-align:left;vertical-align:top}
th{background:#f3f3f3} td.num{text-align:right;font-variant-numeric:tabular-nums}
.file{font-family:ui-monospace,monospace;word-break:break-all}
div.rows{content-visibility:auto;contain-intrinsic-size:auto 15000px}
table.images{table-layout:fixed;width:100%} .c-number{width:3em} .c-file{width:16%} .c-status{width:4em}
.c-angle{width:7.5em} .c-fit{width:9em} td.num{white-space:nowrap} td.num.fit{white-space:normal} .c-trials{width:3.5em} .c-column{width:5.5em} .c-warnings{width:8em} tr.failed td{background:#fff0f0}
table.images td:not(.num){overflow-wrap:anywhere}
tr.unusual td{background:#fffbe6} .unusual{color:#8a5a00} .note{color:#444}
pre.diagnostic{white-space:pre-wrap;word-break:break-all;background:#fff0f0;padding:6px;border-left:3px solid #c22}
.figures{display:flex;flex-wrap:wrap;gap:18px;align-items:flex-start} figure{margin:0;max-width:540px}
figcaption{font-size:12px;color:#333;margin-top:4px} .strips div{display:flex;gap:12px}
img.strip{image-rendering:pixelated;border:1px solid #999}
svg text{font:11px system-ui,sans-serif;fill:#222} svg .title{font-size:12px}
.axis line,.axis path{stroke:#333;stroke-width:1} .grid{stroke:#e6e6e6;stroke-width:1}
.angle{fill:#1f5fbf} .angle-many{stroke:#1f5fbf;stroke-width:3;stroke-linecap:round;fill:none}
.failed{stroke:#d11;stroke-width:2;fill:none} .failed-many{stroke:#d11;stroke-width:4;stroke-linecap:round;fill:none}
.median{stroke:#e07b00;stroke-width:1.5;stroke-dasharray:5 3;fill:none} .band{fill:#e07b00;fill-opacity:.13;stroke:none}
.bar{fill:#1f5fbf;fill-opacity:.8}
.trial{fill:#1f5fbf} .ahead{fill:#2ca02c} .behind{fill:#9467bd} .path{stroke:#999;stroke-width:1;fill:none}
.chosen{fill:none;stroke:#d11;stroke-width:2.5} .tolerance{fill:#e07b00;fill-opacity:.18;stroke:none}
tr.chosen td{background:#fff0f0;font-weight:bold}
.thumb{background:#eee;border:1px solid #999} .thumb .outside{fill:#ddd}
.thumb .strip{fill:#3c8dff;fill-opacity:.22;stroke:#3c8dff;stroke-width:1;vector-effect:non-scaling-stroke}
.thumb .column{stroke:#ff2a2a;stroke-width:1.5;vector-effect:non-scaling-stroke;fill:none}
.thumb .tilt{stroke:#ffd400;stroke-width:1.5;stroke-dasharray:6 3;vector-effect:non-scaling-stroke;fill:none}
.thumb .centre{stroke:#00e0e0;stroke-width:2;vector-effect:non-scaling-stroke;fill:none}
.key-column{color:#d11;font-weight:bold} .key-strip{color:#2a6fd6;font-weight:bold}
.key-centre{color:#00a0a0;font-weight:bold} .key-tilt{color:#b89800;font-weight:bold}
.angle.warned{stroke:#d11;stroke-width:1.5}
.range{stroke:#1f5fbf;stroke-width:1.2;fill:none} .range-open{stroke:#1f5fbf;stroke-width:1.2;stroke-dasharray:3 3;fill:none}
.fit{fill:#8e3fbf;stroke:#8e3fbf} .fit-many{stroke:#8e3fbf;stroke-width:4;stroke-linecap:round;fill:none}
.fit-line{stroke:#8e3fbf;stroke-width:1;stroke-opacity:.6;fill:none} .fit-at{stroke:#8e3fbf;stroke-width:1.5;stroke-dasharray:6 3;fill:none}
.bracket{fill:#2ca02c;fill-opacity:.16;stroke:#2ca02c;stroke-opacity:.5}
.legend path.range{stroke-width:2}
.thumb .fit-tilt{stroke:#c77dff;stroke-width:1.5;stroke-dasharray:2 3;vector-effect:non-scaling-stroke;fill:none}
.key-bracket{color:#23801f;font-weight:bold} .key-fit{color:#8e3fbf;font-weight:bold}
p.trust{margin:.2em 0} ul.warnings{margin:.2em 0;color:#8a5a00} table.warnings td.word{font-family:ui-monospace,monospace}
)css";

}  // namespace anglerot::report
