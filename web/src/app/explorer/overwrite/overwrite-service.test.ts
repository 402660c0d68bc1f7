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
  it('keeps later requests waiting in order and shows each once the one before is answered', async () => {
    const service = TestBed.inject(OverwriteService);
    const [a, b, c] = [request('a.txt'), request('b.txt'), request('c.txt')];
    const answers: string[] = [];
    const first = service.request(a).then((answer) => answers.push(`a:${answer}`));
    const second = service.request(b).then((answer) => answers.push(`b:${answer}`));
    const third = service.request(c).then((answer) => answers.push(`c:${answer}`));
    expect(service.current()).toBe(a);

    service.settle('overwrite');
    await first;
    expect(service.current()).toBe(b);
    service.settle('keep-both');
    await second;
    expect(service.current()).toBe(c);
    service.settle('cancel');
    await third;
    expect(answers).toEqual(['a:overwrite', 'b:keep-both', 'c:cancel']);
    expect(service.current()).toBeNull();

    service.settle('overwrite');
    expect(service.current()).toBeNull();
  });
});
