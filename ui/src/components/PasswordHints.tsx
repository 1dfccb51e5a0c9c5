import { WarningOutlined } from '@ant-design/icons';
import { Flex, Typography } from 'antd';
import { keyCharacters, utf8Length } from '../password';
import { KEY_SOURCE_BYTES } from '../settings';
import { STRENGTH_LEVELS, useStrength } from '../strength';

const TOO_LONG = `密码超过 ${KEY_SOURCE_BYTES} 字节，只有前 ${KEY_SOURCE_BYTES} 字节参与生成密钥`;

interface PasswordHintsProps {
  password: string;
  /** The key is made from the whole password (the strong container), not its first bytes. */
  wholePassword: boolean;
}

/**
 * Advice under a new password: the strength of what forms the key, and whether
 * part of the password is ignored. Never blocks.
 */
export function PasswordHints({ password, wholePassword }: PasswordHintsProps) {
  const score = useStrength(wholePassword ? password : keyCharacters(password));
  const level = score === null ? null : STRENGTH_LEVELS[score];
  const tooLong = !wholePassword && utf8Length(password) > KEY_SOURCE_BYTES;
  // The meter's row is kept while empty, so that the fields below stay where they are.
  return (
    <Flex vertical gap={2}>
      <div className="strength-slot">
        {level && (
          <Flex align="center" gap="small" className="strength-meter">
            <div className="strength-track">
              <div
                className="strength-fill"
                style={{
                  width: `${(((score ?? 0) + 1) * 100) / STRENGTH_LEVELS.length}%`,
                  background: level.color,
                }}
              />
            </div>
            <Typography.Text className="strength-label" style={{ color: level.color }}>
              {level.label}
            </Typography.Text>
          </Flex>
        )}
      </div>
      {tooLong && (
        <Typography.Text type="warning" className="hint-text">
          <WarningOutlined /> {TOO_LONG}
        </Typography.Text>
      )}
    </Flex>
  );
}
