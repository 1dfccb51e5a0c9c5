import { Typography } from 'antd';
import { ExclamationCircleOutlined } from '@ant-design/icons';

export function FieldLabel({ children }: { children: string }) {
  return (
    <Typography.Text type="secondary" className="label">
      {children}
    </Typography.Text>
  );
}

/** The red line under a field that a submit found empty. */
export function FieldError({ children }: { children: string }) {
  return (
    <Typography.Text type="danger" className="error-text">
      <ExclamationCircleOutlined aria-hidden /> {children}
    </Typography.Text>
  );
}
