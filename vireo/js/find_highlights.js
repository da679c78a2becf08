// The find bar's search, run in the shell's own script world with `text` and
// `index`: every match of `text` in the page's rendered text (case-insensitive,
// across element boundaries) is highlighted, the one at `index` (wrapping
// around) distinctly, and scrolled into view. Returns {count, index}.
// Uses the CSS Custom Highlight API, so the page's DOM and selection stay
// as they are: https://drafts.csswg.org/css-highlight-api-1/
const registry = CSS.highlights;
registry.delete('vireo-find-match');
registry.delete('vireo-find-current');
if (!text) return {count: 0, index: 0};

const skipped = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TITLE']);
const root = document.body || document.documentElement;
if (!root) return {count: 0, index: 0};
const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
    acceptNode(node) {
        const parent = node.parentElement;
        if (!parent || skipped.has(parent.tagName)) return NodeFilter.FILTER_REJECT;
        return parent.getClientRects().length > 0 ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT;
    },
});
// The page's text lowered one code unit at a time, so positions map back.
const lower = (c) => {
    const l = c.toLowerCase();
    return l.length === 1 ? l : c;
};
let haystack = '';
const nodes = [], starts = [];
for (let node; (node = walker.nextNode());) {
    nodes.push(node);
    starts.push(haystack.length);
    for (const c of node.data) haystack += c.length === 1 ? lower(c) : c;
}
let needle = '';
for (const c of text) needle += c.length === 1 ? lower(c) : c;

// The text node and offset of a position in the haystack.
const locate = (at, end) => {
    let lo = 0, hi = nodes.length - 1;
    while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (starts[mid] < at || (!end && starts[mid] === at)) lo = mid;
        else hi = mid - 1;
    }
    return [nodes[lo], at - starts[lo]];
};
const ranges = [];
for (let at = haystack.indexOf(needle); at >= 0 && ranges.length < 10000;
     at = haystack.indexOf(needle, at + needle.length)) {
    const range = new Range();
    range.setStart(...locate(at, false));
    range.setEnd(...locate(at + needle.length, true));
    ranges.push(range);
}
const count = ranges.length;
if (count === 0) return {count: 0, index: 0};
const current = ((index % count) + count) % count;
registry.set('vireo-find-match', new Highlight(...ranges.filter((_, i) => i !== current)));
const chosen = new Highlight(ranges[current]);
chosen.priority = 1;
registry.set('vireo-find-current', chosen);
const element = ranges[current].startContainer.parentElement;
if (element) element.scrollIntoView({block: 'nearest', inline: 'nearest'});
return {count, index: current};
