import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { OverwriteService, type OverwriteRequest } from './overwrite-service';

const STAT = { exists: true, isDir: false, size: 10, mtime: 1_700_000_000 };
const request = (name: string): OverwriteRequest => ({
  name,
  batch: false,
  remoteNewer: false,
  remote: STAT,
  local: STAT,
});

describe('OverwriteService', () => {
  it('answers a pending request with "cancel" when a new one comes, and shows the new one', async () => {
    const service = TestBed.inject(OverwriteService);
    const first = service.request(request('a.txt'));
    const secondRequest = request('b.txt');
    const second = service.request(secondRequest);
    await expect(first).resolves.toBe('cancel');
    expect(service.current()).toBe(secondRequest);

    service.settle('keep-both');
    await expect(second).resolves.toBe('keep-both');
    expect(service.current()).toBeNull();
  });
});
