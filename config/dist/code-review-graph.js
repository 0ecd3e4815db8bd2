// Placeholder module of the front-end folder; the configured window loads the remote site instead.
export const graph = { nodes: [], edges: [] };
