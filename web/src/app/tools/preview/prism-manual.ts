// Read by the highlighter's core as it loads: it must not colour the page's code elements by itself.
(globalThis as { Prism?: unknown }).Prism ??= { manual: true, disableWorkerMessageHandler: true };
export {};
