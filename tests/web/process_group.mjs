// A browser started in a process group of its own, and the wait for every
// process of that group to end: a browser's helpers go on writing its
// profile for a while after the first process has exited.
import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";

// Spawns the command as the leader of a new process group (its id is the
// child's pid).
export function spawnGroup(command, args, options = {}) {
  return spawn(command, args, { ...options, detached: true });
}

// The live members of process group pgid (zombies write nothing).
function liveMembers(pgid) {
  const members = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, "utf8");
    } catch {
      continue;  // gone meanwhile
    }
    // pid (comm) state ppid pgrp ...; comm may hold spaces and parentheses.
    const [state, , pgrp] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(pgrp) === pgid && state !== "Z") members.push(Number(name));
  }
  return members;
}

function signalGroup(pgid, signal) {
  try {
    process.kill(-pgid, signal);
  } catch { /* none left */ }
}

// Resolves once no process of the group is left. A group still there after
// graceMs is sent SIGTERM, after twice that SIGKILL.
export async function groupEnded(pgid, graceMs = 10000) {
  const start = Date.now();
  let signalled = 0;
  while (liveMembers(pgid).length > 0) {
    const waited = Date.now() - start;
    if (signalled === 0 && waited > graceMs) {
      signalGroup(pgid, "SIGTERM");
      signalled = 1;
    } else if (signalled === 1 && waited > 2 * graceMs) {
      signalGroup(pgid, "SIGKILL");
      signalled = 2;
    }
    await new Promise((r) => setTimeout(r, 20));
  }
}
